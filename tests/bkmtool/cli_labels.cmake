# Run by CTest after the discovered cases of test_bkmtool_cli are defined.
foreach(test IN LISTS test_bkmtool_cli_TESTS)
  set_tests_properties("${test}" PROPERTIES LABELS "unit;cli")
endforeach()
