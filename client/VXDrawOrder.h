// The draw order's sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sorts by key ascending in exactly the order of the draw order's exchange sort: for each place
// i from the first, every later entry whose key is smaller than the key at i is swapped into
// place i. Entries with equal keys end in the order that walk leaves them (what overlaps what
// depends on it); values move with their keys. The walk itself is quadratic; this gives its
// result in O(n log n) for keys of few ties (see Sort), and keeps its work vectors between
// frames.
class VXDrawOrderSort {
public:
    void Sort(int32_t* keys, uint32_t* values, size_t count);

private:
    std::vector<uint32_t> byKey_, group_, starts_, filled_, lastLess_, tree_, out_, values_;
    std::vector<int32_t> keys_;
};

// The same with work vectors of its own.
void VXExchangeSortByKey(int32_t* keys, uint32_t* values, size_t count);
