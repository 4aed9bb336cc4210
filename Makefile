# The two commands a newcomer needs: `make run` and `make test`.
BUILD       ?= build
JOBS        ?= $(shell nproc)
GENERATOR   ?= Ninja
CMAKE_FLAGS ?=
STAGE       := $(CURDIR)/stage

.PHONY: all deps configure build test install run asan tsan bench clean fuzz package

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G $(GENERATOR) $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(STAGE) >/dev/null
	@echo "installed into $(STAGE)/bin"

run: install
	scripts/run-suite $(STAGE)

# The Debian package, tandrel_<version>_<arch>.deb in build-package/. Its launcher trusts the
# update signing key named by TANDREL_UPDATE_SIGNING_KEY (a PEM file of the publisher's public
# key); without one it installs no update at all, never a key made by the build.
PACKAGE_BUILD ?= build-package
TANDREL_UPDATE_SIGNING_KEY ?=
ifneq ($(TANDREL_UPDATE_SIGNING_KEY),)
PACKAGE_KEY_FLAGS := -DTANDREL_UPDATE_SIGNING_KEY=$(abspath $(TANDREL_UPDATE_SIGNING_KEY))
else
PACKAGE_KEY_FLAGS := -DTANDREL_UPDATE_SIGNING_KEY= -DTANDREL_UPDATE_DEV_KEY=OFF
endif

package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
		$(PACKAGE_KEY_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

# The test suite under AddressSanitizer + UndefinedBehaviorSanitizer, and under ThreadSanitizer.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=address,undefined"

tsan:
	$(MAKE) test BUILD=build-tsan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=thread"

bench: build
	scripts/run-benchmarks $(BUILD)

clean:
	rm -rf build build-asan build-tsan build-fuzz build-package stage

# Coverage-guided fuzzing of what a hostile server controls: the reply reader, the PASV/EPSV
# parsers and the LIST and MLSD listing parsers (fuzz/, clang with libFuzzer). `make test` only
# builds them and runs each a moment on its seeds (scripts/fuzz-smoke); long runs are these.
# Run one with e.g. `build-fuzz/listing_parser_fuzz -max_total_time=600 fuzz/seeds/listing`.
fuzz: deps
	CXX=clang++ cmake -S fuzz -B build-fuzz -G $(GENERATOR) >/dev/null
	cmake --build build-fuzz -j$(JOBS)
