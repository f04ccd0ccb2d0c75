namespace quarlo {

  int32_t tt_hits = 0;

}  // namespace quarlo
