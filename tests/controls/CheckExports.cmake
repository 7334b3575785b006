# Fails unless LIBRARY's dynamic symbol table defines exactly the banner
# library's sixteen entry points.
execute_process(COMMAND nm -D --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" symbols "${symbols}")
string(REPLACE "\n" ";" symbols "${symbols}")
list(SORT symbols)
set(expected _GetStatus _IsConnectOkay _OnClick _Paint _RetryConnect _SetAdRecordedCallback
    _SetBandwidthThrottle _SetCallback _SetMinimumAdDisplayTime _SetNetworkCallback _SetNetworkState
    _SetProxy _Shutdown _Startup _UseDefaultAd _debugTriggerEvent)
list(SORT expected)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "exports: ${symbols}\nexpected: ${expected}")
endif()
