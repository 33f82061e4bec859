#include "client/VXDrawOrder.h"

#include <algorithm>
#include <numeric>

// Why the order can be had without the walk. Take the largest key M. An entry of key M is
// never smaller than what a pass carries, so it moves only when it stands at the pass's place
// i, and then to the first later place holding a smaller key; the entries of smaller keys go
// through exactly the passes they would go through without the M entries. So each key v sees
// only the entries of keys up to v, and among those its own entries (the largest) behave as
// follows: from the first of them on, they form a run that at each pass moves its first entry
// to its end and steps one place on, taking in the next place: a smaller entry there turns the
// run once more, an entry of v joins at its end. Reading the entries in their first order, the
// entries of v therefore end as a queue that each entry of v joins at the back and each smaller
// entry met after the first one turns once (front to back).
void VXDrawOrderSort::Sort(int32_t* keys, uint32_t* values, size_t count) {
    if (count < 2)
        return;
    const uint32_t n = uint32_t(count);
    byKey_.resize(n);
    std::iota(byKey_.begin(), byKey_.end(), 0u);
    std::sort(byKey_.begin(), byKey_.end(),
              [keys](uint32_t a, uint32_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
    // Groups of equal keys, each given its slice of the result: a group starts at the count of
    // smaller keys.
    group_.resize(n);
    starts_.clear();
    for (uint32_t k = 0; k < n; ++k) {
        if (k == 0 || keys[byKey_[k]] != keys[byKey_[k - 1]])
            starts_.push_back(k);
        group_[byKey_[k]] = uint32_t(starts_.size() - 1);
    }
    const uint32_t groups = uint32_t(starts_.size());
    filled_.assign(groups, 0);
    lastLess_.assign(groups, 0);
    tree_.assign(groups + 1, 0); // counts of entries met, by group (a Fenwick tree)
    out_.resize(n);
    auto turn = [this](uint32_t g, uint32_t less) {
        uint32_t* queue = out_.data() + starts_[g];
        const uint32_t turns = (less - lastLess_[g]) % filled_[g];
        if (turns)
            std::rotate(queue, queue + turns, queue + filled_[g]);
    };
    for (uint32_t t = 0; t < n; ++t) {
        const uint32_t g = group_[t];
        uint32_t less = 0; // entries of smaller keys met so far
        for (uint32_t i = g; i > 0; i &= i - 1)
            less += tree_[i];
        if (filled_[g])
            turn(g, less);
        out_[starts_[g] + filled_[g]++] = t;
        lastLess_[g] = less;
        for (uint32_t i = g + 1; i <= groups; i += i & (0u - i))
            ++tree_[i];
    }
    // Every smaller entry after the group's last turns it too.
    for (uint32_t g = 0; g < groups; ++g)
        turn(g, starts_[g]);
    keys_.assign(keys, keys + n);
    values_.assign(values, values + n);
    for (uint32_t k = 0; k < n; ++k) {
        keys[k] = keys_[out_[k]];
        values[k] = values_[out_[k]];
    }
}

void VXExchangeSortByKey(int32_t* keys, uint32_t* values, size_t count) {
    VXDrawOrderSort sort;
    sort.Sort(keys, values, count);
}
