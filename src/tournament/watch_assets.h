// The watching page's markup, script and styles, embedded from
// watch.html, the page's scripts and its styles when the runner is built.
#pragma once

namespace quarlo::match {
extern const char watch_html[];
extern const char watch_js[];
extern const char watch_css[];
}  // namespace quarlo::match
