# Whether a program carries the headless backend's test controls: with
# EXPECT absent (the shipped bkmtool) none of them may be in it, with EXPECT
# present (a test program) all of them must be, which shows nm sees them.
# cmake -DNM=... -DPROGRAM=... -DEXPECT=absent|present -P check_symbols.cmake
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PROGRAM}")
endif()
# The backend itself is in both: without it nm saw no symbols at all.
string(FIND "${symbols}" "plat::createMemoryDC" found)
if(found EQUAL -1)
  message(FATAL_ERROR "no backend symbols in ${PROGRAM}: stripped?")
endif()
foreach(name "headless::reset()" headless::failNext headless::overrideNextClientSize headless::queueDialogChoice
             headless::queueDialogCancel headless::queueReplaceAnswer headless::queueMessageBoxAnswer
             headless::messageBoxes "headless::dialogs()" headless::lastFrame headless::presentCount
             headless::waitCount headless::receivedMessages)
  string(FIND "${symbols}" "${name}" found)
  if(EXPECT STREQUAL "absent" AND NOT found EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} carries ${name}")
  elseif(EXPECT STREQUAL "present" AND found EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} lacks ${name}")
  endif()
endforeach()
