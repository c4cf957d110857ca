// TEMPORARY (replaced by the settings store work)
#include "platform/services/settings.h"
namespace engine {
std::unique_ptr<SettingsBacking> open_sqlite_settings(const std::string&) { return std::make_unique<MemoryBacking>(); }
std::string default_data_dir() { return "/tmp/kerbside"; }
}
