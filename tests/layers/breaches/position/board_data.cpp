// Defines squares without board.h, so both sizes must agree by hand.
int32_t squares[144];
