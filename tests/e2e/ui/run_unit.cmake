# Runs the page-module tests (unit.html) in headless Chromium and fails unless the page
# reports that every test passed. -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch folder>
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND chromium --headless --no-sandbox --disable-gpu --no-first-run
          --user-data-dir=${WORK_DIR}/profile
          --allow-file-access-from-files --disable-web-security
          --virtual-time-budget=30000 --dump-dom
          "file://${SOURCE_DIR}/tests/e2e/ui/unit.html"
  OUTPUT_VARIABLE page
  ERROR_VARIABLE browser_log
  RESULT_VARIABLE status
  # A machine with every core busy may take minutes of real time for the virtual seconds.
  TIMEOUT 540)
file(REMOVE_RECURSE "${WORK_DIR}")
string(REGEX MATCH "<pre id=\"results\">[^<]*" results "${page}")
string(REPLACE "<pre id=\"results\">" "" results "${results}")
message("${results}")
if(NOT results MATCHES "UNIT-RESULT: PASS")
  string(LENGTH "${browser_log}" log_length)
  if(log_length GREATER 4000)
    math(EXPR log_start "${log_length} - 4000")
    string(SUBSTRING "${browser_log}" ${log_start} 4000 browser_log)
  endif()
  message(FATAL_ERROR "page module tests failed (browser status ${status})\n${browser_log}")
endif()
