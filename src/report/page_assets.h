// The page's script and styles, embedded from page.js and page.css when the
// program is built.
#pragma once

namespace quarlo::report {
extern const char page_js[];
extern const char page_css[];
}  // namespace quarlo::report
