// Every kind in every state, dark and light: after the first paint nothing is
// decoded or scanned again, and the gallery is written out for looking at.
#include "gui/LookGallery.h"
#include "gui/LookTestUtil.h"

TEST(LookGallery, LaterPaintsDecodeAndScanNothing)
{
    tv8test::LookRig rig;
    tv8test::LookGallery gallery(rig.look, *tv8::gui::lightLook());
    (void)gallery.render(1.0f);
    const int decodes = tv8::gui::decodeCount(), scans = tv8::gui::pixelScanCount();
    const juce::Image again = gallery.render(1.0f);
    EXPECT_EQ(tv8::gui::decodeCount(), decodes);
    EXPECT_EQ(tv8::gui::pixelScanCount(), scans);
    EXPECT_FALSE(tv8test::isBlank(again));

    // At twice the size, for a person to look at: build/tests/look-gallery.png.
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile("look-gallery.png");
    out.deleteFile();
    juce::FileOutputStream stream(out);
    ASSERT_TRUE(stream.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE(png.writeImageToStream(gallery.render(2.0f), stream));
}
