/*
 * Keeps the learning file open in learn_file and turns its byte records into LearnedPosition
 * values. open_learn_file has to run first, since load_learned_positions does nothing while the
 * pointer is null. After that, read_learned_positions decodes record after record and hands each
 * to store_one, which passes it on to the table.
 */
#include "book/learn_file.h"

#include "book/binbook.h"
#include "platform/files.h"
#include "platform/output.h"
#include "search/tt.h"

namespace quarlo {

std::FILE* learn_file = nullptr;

LearnedPosition decode_learned(const unsigned char* r) {
  LearnedPosition p;
  // The first byte packs two fields: 0x85 is depth 5 with Black to move, 0x7F is depth 127 - 128 =
  // -1 with White to move.
  int32_t depth = r[0] & 0x7F;
  if (depth & 0x40) depth -= 0x80;
  p.depth = depth;
  p.onmove = (r[0] >> 7) & 1;
  p.best = r[4];
  p.hash = decode_le32(r + 8);
  p.hold_hash = decode_le32(r + 12);
  p.score = static_cast<int32_t>(decode_le32(r + 16));
  return p;
}

void open_learn_file() {
  const FileOpen opened = open_regular_file(LEARN_FILE, "rb+", &learn_file);
  if (opened == FileOpen::opened) return;
  if (opened == FileOpen::not_regular) {
    // Reading a FIFO's records would wait for ever; creating one in its
    // place is not ours to do.
    out("%s is not a regular file; going on without a learning file.\n", LEARN_FILE);
    return;
  }
  out("No bughouse learn file.\n");
  std::FILE* created = std::fopen(LEARN_FILE, "wb+");
  if (!created) {
    out("Error creating bughouse learn file.\n");
    return;
  }
  std::fclose(created);
  learn_file = std::fopen(LEARN_FILE, "rb+");
}

void close_learn_file() {
  if (learn_file) std::fclose(learn_file);
  learn_file = nullptr;
}

namespace {
void store_one(const LearnedPosition& p) { store_learned(p.depth, p.onmove, p.best, p.hash, p.hold_hash, p.score); }
}  // namespace

void load_learned_positions() {
  if (learn_file) read_learned_positions(learn_file, store_one);
}

int read_learned_positions(std::FILE* f, void (*visit)(const LearnedPosition&)) {
  unsigned char header[4] = {};
  std::clearerr(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return 0;
  // An empty or short file holds no records.
  int32_t n = 0;
  if (std::fread(header, 1, sizeof header, f) == sizeof header) n = static_cast<int32_t>(decode_le32(header));
  if (std::fseek(f, LEARN_HEADER_BYTES, SEEK_SET) != 0) return 0;
  int read = 0;
  unsigned char record[LEARN_RECORD_BYTES];
  // The header's count is only an upper limit: with 9 announced and 50 bytes of records, two are
  // visited and the 10 bytes left over end the loop. A negative count visits none.
  for (int32_t k = 0; k < n; ++k) {
    if (std::fread(record, 1, sizeof record, f) != sizeof record) break;
    visit(decode_learned(record));
    ++read;
  }
  return read;
}

}  // namespace quarlo
