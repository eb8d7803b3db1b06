# Shortcuts for the two set-up commands of the README.
.PHONY: run test build bench clean
run:
	sh scripts/run.sh
test:
	sh scripts/test.sh
build:
	sh scripts/install-deps.sh && sh scripts/build.sh
bench: build
	sh scripts/netns.sh sh -c 'for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b"; done'
clean:
	rm -rf build
