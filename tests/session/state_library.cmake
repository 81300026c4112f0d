# The session state, hub and logger with just what they stand on, so their tests build while
# other client folders are mid-change.
function(varnelo_state_library name)
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} STATIC
    ${CMAKE_SOURCE_DIR}/session/game_events.cpp
    ${CMAKE_SOURCE_DIR}/session/game_status_so.cpp
    ${CMAKE_SOURCE_DIR}/session/game_types.cpp
    ${CMAKE_SOURCE_DIR}/session/member_type.cpp
    ${CMAKE_SOURCE_DIR}/session/preferences.cpp
    ${CMAKE_SOURCE_DIR}/session/server_time_keeper.cpp
    ${CMAKE_SOURCE_DIR}/session/universal_constants.cpp
    ${CMAKE_SOURCE_DIR}/session/user_prefs.cpp
    ${CMAKE_SOURCE_DIR}/network/logger/log_recorder.cpp
    ${CMAKE_SOURCE_DIR}/network/logger/my_logger.cpp
    ${CMAKE_SOURCE_DIR}/network/logger/secret_mask.cpp
    ${CMAKE_SOURCE_DIR}/network/json/json_node.cpp
    ${CMAKE_SOURCE_DIR}/network/json/json_writer.cpp
    ${CMAKE_SOURCE_DIR}/network/json/my_serializer.cpp
    ${CMAKE_SOURCE_DIR}/network/records/socket_events.cpp)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC varnelo_engine nlohmann_json::nlohmann_json Threads::Threads)
  varnelo_warnings(${name})
endfunction()
