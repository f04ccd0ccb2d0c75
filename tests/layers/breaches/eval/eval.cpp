int32_t weights[13] = {0};
