/*
 * Leads from the consent screen to the main menu: start() runs the shared scene entry, Accept()
 * loads the menu, and PrivacyPolicy() opens a web page without changing scene.
 */
#include "frontend/splash_screen.h"

#include "frontend/web_links.h"
#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "state/scene_names.h"
#include "state/session.h"

namespace kerbside {

void SplashScreen::describe(engine::TypeBuilder<SplashScreen>& t) {
  t.op("Accept", &SplashScreen::Accept).op("PrivacyPolicy", &SplashScreen::PrivacyPolicy);
}
KERB_COMPONENT(SplashScreen)

void SplashScreen::start() {
  enter_scene(engine());
}

void SplashScreen::Accept() {
  engine().load_scene(scenes::MainMenu);
}

void SplashScreen::PrivacyPolicy() {
  // The constant is a config key, not the address itself.
  engine().device().open_url(engine().config().text(web_links::PrivacyPolicy));
}

}  // namespace kerbside
