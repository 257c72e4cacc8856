# Puts missionfix.html together (cmake -P): page.html with the style, the core's WebAssembly as
# base64 text (which the page compiles once and hands to each worker it starts), the page's
# script and the worker's script put in where it names them. The worker's script is the core's
# module, the code-page tables (TABLES, packed by pack_code_pages.mjs), the code pages
# (code_pages.js and CODE_PAGES, their list, made by code_page_list.mjs), the calls between page
# and worker (calls.js) and worker.js; the page's own script is the code pages, the calls, the
# zip writer of its "Download all" (zip.js) and page.js.
#
#   cmake -DSOURCE=web -DCORE=missionfix-web.js -DWASM=missionfix-web.wasm
#         -DTABLES=code_page_tables.js -DCODE_PAGES=code_page_list.js -DVERSION=1.0.0
#         -DOUTPUT=missionfix.html -P ...
cmake_minimum_required(VERSION 3.25)
file(READ ${SOURCE}/page.html page)
file(READ ${SOURCE}/page.css style)
file(READ ${SOURCE}/page.js script)
file(READ ${SOURCE}/code_pages.js code_pages)
file(READ ${CODE_PAGES} code_page_list)
file(READ ${SOURCE}/zip.js zip)
file(READ ${SOURCE}/calls.js calls)
file(READ ${TABLES} code_page_tables)
file(READ ${CORE} core)
file(READ ${SOURCE}/worker.js worker)
# CMake has no base64 of its own; coreutils' is on every machine that builds the page.
execute_process(COMMAND base64 -w 0 ${WASM} OUTPUT_VARIABLE wasm COMMAND_ERROR_IS_FATAL ANY)

# Inside a script element, the HTML parser ends the script at "</script" and treats "<!--"
# specially; in the scripts both can only be in strings or comments, where these forms mean
# the same to JavaScript.
function(inert_in_script name)
  set(text "${${name}}")
  string(REPLACE "</script" "<\\/script" text "${text}")
  string(REPLACE "<!--" "<\\!--" text "${text}")
  set(${name} "${text}" PARENT_SCOPE)
endfunction()
# The list after code_pages.js, whose 'use strict' must open the page's script to hold for it all.
set(code_pages "${code_pages}\n${code_page_list}")
set(worker_script "${core}\n${code_page_tables}\n${code_pages}\n${calls}\n${worker}")
set(script "${code_pages}\n${calls}\n${zip}\n${script}")
inert_in_script(worker_script)
inert_in_script(script)

string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@PAGE_SCRIPT@" "${script}" page "${page}")
string(REPLACE "@WORKER_SCRIPT@" "${worker_script}" page "${page}")
string(REPLACE "@CORE_WASM@" "${wasm}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
