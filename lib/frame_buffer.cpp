/*
 * Defines the shared far pointer to video memory at segment 0xA000.
 */
#include "lib/picture_record.h"

far_ptr<uint8_t> VGA(0xA000, 0);
