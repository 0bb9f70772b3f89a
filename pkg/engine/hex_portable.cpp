// Processors without a vector codec: the scalar one serves alone.
#include "hex_codec.hpp"

namespace engine::internal {

std::span<const HexCodec* const> VectorHexCodecs() { return {}; }

}  // namespace engine::internal
