// Missions made at random from a number, for comparing one build of the program with another
// on many inputs: most are well-formed missions of every shape the layout allows (either form,
// chunks of any length, text with "Turn=100" anywhere, across the 61440-byte pieces too, zero
// bytes, any land), some are broken the ways a file on disk gets broken (cut short, a chunk
// length gone wrong, bytes changed). The same number always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>

namespace missionfix::samples {

std::string randomMission(std::uint64_t seed);

} // namespace missionfix::samples
