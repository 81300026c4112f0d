# The serializer and the wire records as a small library of their own, for the programs that
# need only them (their tests, benchmarks and fuzzers) rather than the whole client.
set(VARNELO_RECORDS_SOURCES
  ${CMAKE_SOURCE_DIR}/network/json/json_node.cpp
  ${CMAKE_SOURCE_DIR}/network/json/json_writer.cpp
  ${CMAKE_SOURCE_DIR}/network/json/my_serializer.cpp
  ${CMAKE_SOURCE_DIR}/network/records/socket_events.cpp
  # The default error sink writes to the engine console.
  ${CMAKE_SOURCE_DIR}/engine/console.cpp)

function(varnelo_records_library name)
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} STATIC ${VARNELO_RECORDS_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC nlohmann_json::nlohmann_json Threads::Threads)
  varnelo_warnings(${name})
endfunction()
