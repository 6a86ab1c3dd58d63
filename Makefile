# The two commands of the README drive everything: `make demo` and `make test`.
# The host build comes first: it makes the tools (resource packer, stub trimming, entry-point
# stamp, mksfx) that the two Windows builds run.
JOBS ?= 2
# Where `make install` puts the tools; DESTDIR stages the install for a package.
PREFIX ?= /usr/local

.PHONY: deps build test demo unit e2e fuzz clean install deb stub-sizes

deps:
	@bash scripts/deps.sh

build: deps
	cmake --preset host >/dev/null
	cmake --build --preset host -j$(JOBS)
	cmake --preset win32 >/dev/null
	cmake --build --preset win32 -j$(JOBS)
	cmake --preset win64 >/dev/null
	cmake --build --preset win64 -j$(JOBS)
	@ls -l build/bin/sfxstub.exe build/bin/sfxstub64.exe

test: build
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j$(JOBS)
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j$(JOBS)
	ctest --test-dir build/asan --output-on-failure -j$(JOBS)
	ctest --test-dir build/fuzz --output-on-failure -R "^fuzz\." -j$(JOBS)
	ctest --test-dir build/host --output-on-failure
	@# ctest names a skipped test but not why; each one said it in its log, and each
	@# architecture's route test how that architecture ran.
	@grep -h '^ROUTE \[\|^SKIP \[' build/fuzz/Testing/Temporary/LastTest.log \
	  build/host/Testing/Temporary/LastTest.log || true

install: build
	DESTDIR="$(DESTDIR)" cmake --install build/host --prefix "$(PREFIX)"

deb: build
	cpack --config build/host/CPackConfig.cmake -B build/deb
	@ls -l build/deb/*.deb

# Each stub's bytes against its budget, by section, with the room left before the file grows
# and its largest functions.
stub-sizes: build
	python3 tests/stub/stub_sizes.py

demo: build
	bash scripts/demo.sh

clean:
	rm -rf build
