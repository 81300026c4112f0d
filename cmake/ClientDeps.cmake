# Libraries the client's subsystems use beyond the engine core.
if(TARGET varnelo_engine_net)
  target_link_libraries(varnelo_client PUBLIC varnelo_engine_net)
endif()
