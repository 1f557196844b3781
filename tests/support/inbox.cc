/*
 * Prints a frame on one line, with its bytes as pairs of hex digits.
 */
#include "support/inbox.h"

#include <iomanip>

std::ostream& operator<<(std::ostream& out, const port_frame_t& frame) {
  out << "port " << frame.port << ": " << std::hex << std::setfill('0');
  // As an int, a byte prints as a number, not a character.
  for (const int byte : frame.bytes) out << std::setw(2) << byte;
  return out << std::dec;
}
