// The page's markup, script and styles, embedded from play.html, play.js
// and play.css when the program is built.
#pragma once

namespace quarlo::play {
extern const char play_html[];
extern const char play_js[];
extern const char play_css[];
}  // namespace quarlo::play
