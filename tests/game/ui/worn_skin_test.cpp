// The HUD's progress marker and the lose panel's face wear the stored skin.
#include <gtest/gtest.h>

#include <string>

#include "platform/render/Sprite.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UIImage.h"
#include "tests/support/GameplayApp.h"

namespace {

class WornSkinTest : public mdtest::GameplayTest {
 protected:
  // An object without an image component, or an image without a sprite, gives an empty name, so
  // the comparison fails and prints the case's skin instead of crashing.
  std::string Look(const std::string& path) {
    auto* i = Find(path)->Get<plat::UIImage>();
    return i && i->sprite() ? i->sprite()->assetName() : "";
  }
};

TEST_F(WornSkinTest, MarkerAndFaceFollowTheStoredSkin) {
  struct Case {
    int skin;
    const char *marker, *face;
  };
  const Case cases[] = {
      {0, "gameplay/bunny_marker", "gameplay/bunny_sad"},
      {3, "gameplay/bunny_marker3", "gameplay/bunny_sad3"},
      {9, "gameplay/bunny_marker", "gameplay/bunny_sad"},  // no such skin: the scene's look
  };
  for (const Case& c : cases) {
    Options o;
    o.assets = MD_SOURCE_ASSETS;
    // The preference has to be in place before Open, which loads the scene that reads it.
    o.prefs = {{"bunny", c.skin}};
    Open(o);
    EXPECT_EQ(Look("Canvas/Road/Marker"), c.marker) << c.skin;
    // An object is active only while its parents are, so both panel levels are switched on; the
    // step then gives the face a frame to update.
    Find("Canvas/FinishGame")->SetActive(true);
    Find("Canvas/FinishGame/LoseGame")->SetActive(true);
    app->Step();
    EXPECT_EQ(Look("Canvas/FinishGame/LoseGame/Bunny"), c.face) << c.skin;
  }
}

}  // namespace
