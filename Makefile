# The two commands a newcomer needs: `make run` and `make test`.
BUILD       ?= build
JOBS        ?= $(shell nproc)
GENERATOR   ?= Ninja
CMAKE_FLAGS ?=
STAGE       := $(CURDIR)/stage

.PHONY: all deps configure build test install run asan tsan bench clean fuzz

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

# The test suite under AddressSanitizer + UndefinedBehaviorSanitizer, and under ThreadSanitizer.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=address,undefined"

tsan:
	$(MAKE) test BUILD=build-tsan CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DTANDREL_SANITIZE=thread"

bench: build
	scripts/run-benchmarks $(BUILD)

clean:
	rm -rf build build-asan build-tsan build-fuzz stage

# Coverage-guided fuzzing of what a hostile server controls: the reply reader, the PASV/EPSV
# parsers and the listing parser. Needs clang and its libFuzzer runtime (libclang-rt-dev).
# Run one with e.g. `build-fuzz/listing_parser_fuzz -max_total_time=600 build-fuzz/corpus-listing`.
FUZZ_DIR    ?= build-fuzz
FUZZ_CXX    ?= clang++
FUZZ_FLAGS  := -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -Isrc
FUZZ_COMMON := src/shared/Trace.cpp
FUZZ_TARGETS := reply_reader_fuzz passive_reply_fuzz listing_parser_fuzz

fuzz: $(addprefix $(FUZZ_DIR)/,$(FUZZ_TARGETS))

$(FUZZ_DIR)/reply_reader_fuzz: fuzz/reply_reader_fuzz.cpp src/core/engine/ReplyReader.cpp
	@mkdir -p $(FUZZ_DIR)
	$(FUZZ_CXX) $(FUZZ_FLAGS) $^ -o $@

$(FUZZ_DIR)/passive_reply_fuzz: fuzz/passive_reply_fuzz.cpp src/core/engine/PassiveReply.cpp
	@mkdir -p $(FUZZ_DIR)
	$(FUZZ_CXX) $(FUZZ_FLAGS) $^ -o $@

$(FUZZ_DIR)/listing_parser_fuzz: fuzz/listing_parser_fuzz.cpp src/core/engine/ListingLines.cpp \
		src/core/engine/Listing.cpp src/core/engine/MlsdListing.cpp $(FUZZ_COMMON)
	@mkdir -p $(FUZZ_DIR)
	$(FUZZ_CXX) $(FUZZ_FLAGS) $^ -o $@
