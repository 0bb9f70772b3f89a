// The sealed-message vectors of testdata/vectors.json: fixed inputs, sealed
// by the engine's deterministic sealing step, and failures made from them.
#pragma once

#include <nlohmann/json.hpp>

// The whole file's content; scripts/make-vectors writes it, and the tests
// check that the committed file still equals it.
nlohmann::ordered_json makeFormatVectors();
