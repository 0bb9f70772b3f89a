# test_support, the code every suite shares, for the tests here and a
# Windows build's (tests/windows); the sources after the shared ones are
# the system's own, as starting processes is.
function(quorvaline_test_support)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  add_library(test_support STATIC ${dir}/hex_values.cpp ${dir}/testdata.cpp ${dir}/windows_saving.cpp
              ${dir}/format_vectors.cpp ${ARGN})
  target_link_libraries(test_support PUBLIC engine_testing GTest::gtest nlohmann_json::nlohmann_json)
  target_include_directories(test_support PUBLIC ${dir})
  target_compile_definitions(test_support PUBLIC
    QUORVALINE_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/testdata"
    QUORVALINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()
