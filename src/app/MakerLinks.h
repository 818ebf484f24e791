#pragma once

// The maker's pages that the main window links to, all in one place.
namespace MakerLinks {

inline constexpr const char* Home = "https://strandle.example.org/";
inline constexpr const char* Faq = "https://strandle.example.org/faq";
inline constexpr const char* Contact = "https://strandle.example.org/contact";
inline constexpr const char* Tutorial = "https://strandle.example.org/tutorial";

} // namespace MakerLinks
