#pragma once
// Keys of the web addresses in content/game.json. The addresses themselves are
// game settings, so a publisher can change them without a rebuild.
namespace kerbside::web_links {

inline constexpr const char* RateUs = "rate_url";
inline constexpr const char* PrivacyPolicy = "privacy_url";
inline constexpr const char* MoreGames = "more_games_url";

}  // namespace kerbside::web_links
