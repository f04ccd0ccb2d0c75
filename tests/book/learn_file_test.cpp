// The learning file "bug.lrn": opening or creating it, and reading its
// records (depth and side bits, counts, truncated and odd files).
#include <gtest/gtest.h>

#include <vector>

#include "book/binbook.h"
#include "book/learn_file.h"
#include "book_test_support.h"

using namespace quarlo;
using namespace quarlo::testing_books;

namespace {

// The explicit length of 4 keeps the zero bytes: 1 becomes 01 00 00 00, which a string built from
// the pointer alone would cut after its first byte.
std::string le32(uint32_t v) {
  unsigned char b[4];
  encode_le32(v, b);
  return std::string(reinterpret_cast<char*>(b), 4);
}

// Builds one 20-byte record: the depth and side byte, three filler bytes, the best byte, three
// more filler bytes, then three little-endian words. The filler is nonzero, so a reader that took
// it for data would give wrong fields.
std::string record(uint8_t depth_side, uint8_t best, uint32_t h, uint32_t hh, int32_t score) {
  std::string r;
  r += static_cast<char>(depth_side);
  r += std::string("\x11\x22\x33", 3);  // not read
  r += static_cast<char>(best);
  r += std::string("\x44\x55\x66", 3);  // not read
  return r + le32(h) + le32(hh) + le32(static_cast<uint32_t>(score));
}

// The count n is written as given and need not match the records that follow, which lets a test
// claim fewer or more than the file holds. A second header word stands between the count and the
// first record.
std::string file_of_records(int32_t n, const std::vector<std::string>& records) {
  std::string f = le32(static_cast<uint32_t>(n)) + le32(0xABCDEF01u);
  for (const std::string& r : records) f += r;
  return f;
}

// The callback receives only the position, so it has to gather into a variable outside itself;
// clear this before each reading.
std::vector<LearnedPosition> seen;
void collect(const LearnedPosition& p) { seen.push_back(p); }

// Writes to a fixed name in the working directory, so the caller needs a ScratchDir first. The
// returned count must equal the number of callbacks made.
std::vector<LearnedPosition> read_all(const std::string& bytes) {
  write_file("bug.lrn", bytes);
  std::FILE* f = std::fopen("bug.lrn", "rb+");
  EXPECT_NE(f, nullptr);
  seen.clear();
  int n = read_learned_positions(f, collect);
  EXPECT_EQ(n, static_cast<int>(seen.size()));
  std::fclose(f);
  return seen;
}

TEST(LearnFile, RecordFields) {
  ScratchDir dir;
  // 0x85 has its top bit set, giving side 1, and its low seven bits give depth 5. 0x7F has the top
  // bit clear, and its seven one bits read as a signed number give -1.
  auto got = read_all(file_of_records(2, {record(0x85, 17, 0xDEADBEEFu, 0xC0FFEE00u, -250),
                                          record(0x7F, 255, 7u, 8u, 999990)}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].depth, 5);
  EXPECT_EQ(got[0].onmove, 1);
  EXPECT_EQ(got[0].best, 17);
  EXPECT_EQ(got[0].hash, 0xDEADBEEFu);
  EXPECT_EQ(got[0].hold_hash, 0xC0FFEE00u);
  EXPECT_EQ(got[0].score, -250);
  EXPECT_EQ(got[1].depth, -1);
  EXPECT_EQ(got[1].onmove, 0);
  EXPECT_EQ(got[1].best, 255);
  EXPECT_EQ(got[1].score, 999990);
}

TEST(LearnFile, CountsAndShortFiles) {
  ScratchDir dir;
  const std::string r = record(3, 1, 1u, 2u, 3);
  // Zero and negative counts yield nothing although two whole records follow; so do files that end
  // before the count is complete.
  EXPECT_TRUE(read_all(file_of_records(0, {r, r})).empty());
  EXPECT_TRUE(read_all(file_of_records(-5, {r, r})).empty());
  EXPECT_TRUE(read_all("").empty());
  EXPECT_TRUE(read_all("\x02\x00").empty());
  // The count only limits: records beyond it are not read...
  EXPECT_EQ(read_all(file_of_records(1, {r, r})).size(), 1u);
  // ...and a count beyond the file stops at its last whole record.
  EXPECT_EQ(read_all(file_of_records(3, {r, r, r.substr(0, 13)})).size(), 2u);
  // With the largest signed count, the end of the file is what stops the reading.
  EXPECT_EQ(read_all(file_of_records(0x7FFFFFFF, {r})).size(), 1u);
}

TEST(LearnFile, OpenedOrCreatedAtStartUp) {
  ScratchDir dir;
  output_capture_begin();
  open_learn_file();
  EXPECT_EQ(output_capture_end(), "No bughouse learn file.\n");
  ASSERT_NE(learn_file, nullptr);
  close_learn_file();
  EXPECT_EQ(read_file("bug.lrn"), "");

  // Present: opened quietly, for update, without being truncated.
  write_file("bug.lrn", file_of_records(1, {record(2, 0, 5u, 6u, 7)}));
  output_capture_begin();
  open_learn_file();
  EXPECT_EQ(output_capture_end(), "");
  ASSERT_NE(learn_file, nullptr);
  // This reading does not go through read_all, so the list must be emptied here.
  seen.clear();
  EXPECT_EQ(read_learned_positions(learn_file, collect), 1);
  close_learn_file();
  EXPECT_EQ(learn_file, nullptr);
}

TEST(LearnFile, CannotBeCreated) {
  ScratchDir dir;
  // A directory holding the file's name makes both the opening and the creation fail, hence the
  // two messages.
  std::filesystem::create_directory("bug.lrn");
  output_capture_begin();
  open_learn_file();
  EXPECT_EQ(output_capture_end(), "No bughouse learn file.\nError creating bughouse learn file.\n");
  EXPECT_EQ(learn_file, nullptr);
}

}  // namespace
