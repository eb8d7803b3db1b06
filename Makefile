# Shortcuts for the two set-up commands of the README.
.PHONY: run test build bench fuzz clean
run:
	sh scripts/run.sh
test:
	sh scripts/test.sh
build:
	sh scripts/install-deps.sh && sh scripts/build.sh
bench: build
	sh scripts/bench.sh
# Every fuzz target for ten minutes (FUZZ_SECONDS=<n> to change), after the sanitizer core tests.
fuzz:
	sh scripts/install-deps.sh && FUZZ_SECONDS=$${FUZZ_SECONDS:-600} sh scripts/netns.sh sh scripts/fuzz.sh
clean:
	rm -rf build build-fuzz
