# The CI's extra stages, run by .ci/run after make test:
#
#   make -f .ci/stages.mk -j2 --output-sync=target --keep-going
#
# Each stage is a make of the project's own (make test-web, ...), run as a newcomer runs it, in
# a make of its own: not under this one's job server, so that its builds take their -j$(JOBS)
# as they do by hand, and with build/ taken as made (-o deps -o build), since make test has
# made it. A stage's output goes into build-ci/STAGE.log, printed whole, with its status and
# time, when it ends; build-ci/STAGE.status keeps "STATUS SECONDS" for the summary.
#
# Two lanes, each a chain of stages one after the other, whatever the one before gave: the
# stages of one lane build in the same folders (build-web/ and build-win32/ in the first), the
# two lanes in none of the same, so no two builds run in one folder. The page's tests mostly
# wait on the browsers and leave the cores to the other lane's builds and emulated tests. Under
# -j1 the stages run one after the other, the first lane's and then the second's.
#
# Each stage is two targets: build-ci/STAGE.status, which runs it and ends well whatever it
# gave (a lane's next stage waits for it, and make would not start a target after a failed
# one), and STAGE, which fails when the stage failed, so that make names every failed stage
# and, going on (--keep-going), fails the whole run.
# test-windows first: the names it has the Windows program write under wine
# (build-win32/web-codepages.json) are compared with the page's by test-web.
LANE_WINDOWS_AND_PAGE := test-windows test-web check-reproducible
LANE_LINUX := test-i686 test-sanitize
STAGES := $(LANE_WINDOWS_AND_PAGE) $(LANE_LINUX)
LOGS := build-ci
ENDED := $(STAGES:%=$(LOGS)/%.status)

SHELL := bash
.SHELLFLAGS := -euo pipefail -c
.ONESHELL:
.PHONY: all summary $(STAGES) $(ENDED)

all: $(STAGES) summary

# Each lane's stages in order.
$(LOGS)/test-web.status: | $(LOGS)/test-windows.status
$(LOGS)/check-reproducible.status: | $(LOGS)/test-web.status
$(LOGS)/test-sanitize.status: | $(LOGS)/test-i686.status

# The stage's make runs outside this one: without its flags (--keep-going would change what a
# stage does), its job server or its level, and with no standard input.
$(ENDED): $(LOGS)/%.status:
	@mkdir -p $(LOGS)
	started=$$SECONDS status=0
	env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -o deps -o build $* \
	    >$(LOGS)/$*.log 2>&1 </dev/null || status=$$?
	echo "$$status $$((SECONDS - started))" >$@
	echo "=== make $*: status $$status after $$((SECONDS - started)) s ==="
	cat $(LOGS)/$*.log
	echo "=== end of make $* ==="

$(STAGES): %: $(LOGS)/%.status
	@read -r status seconds <$<
	[ "$$status" = 0 ]

# Every stage's status and time, once all have ended, whatever they gave.
summary: | $(ENDED)
	@echo "=== the extra stages:"
	failed=()
	for stage in $(STAGES); do
	    read -r status seconds <$(LOGS)/$$stage.status
	    echo "  make $$stage: status $$status, $$seconds s"
	    [ "$$status" = 0 ] || failed+=("$$stage")
	done
	if [ $${#failed[@]} -gt 0 ]; then
	    echo "CI FAILED in: $${failed[*]} (their logs above, and in $(LOGS)/)" >&2
	else
	    echo "CI passed"
	fi
