// The loading control shown and hidden over the recording client and a real UI manager on a page.
#include "client/VXClientWorldServices.h"
#include "tests/client/ClientFunctionFake.h"
#include "tests/ui/UIPageFixture.h"

namespace {

constexpr char kPage[] =
    "Page:1;1024X768;\"P\"\n"
    "\tAnimation:11014;300,300,100,20;Attr:1;\n";

struct LoadingControl : UIPageFixture {
    RecordingClient client{ui, clock};
    VXScopedClientFunctionHost scopedClient{client};

    void SetUp() override {
        UIPageFixture::SetUp();
        WritePage(1, kPage);
        ASSERT_EQ(ui.LoadPage(1), VX_OK);
    }
};

} // namespace

TEST_F(LoadingControl, ShownAndHidden) {
    VXUIObject* loading = ui.FindControl(11014);
    ASSERT_NE(loading, nullptr);
    loading->flags = 0;
    ShowLoadingControl();
    EXPECT_EQ(loading->flags, VX_UI_ENABLED | VX_UI_VISIBLE);
    HideLoadingControl();
    EXPECT_EQ(loading->flags, 0);
}
