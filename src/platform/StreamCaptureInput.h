#pragma once

#include "platform/CaptureInput.h"

#include <vector>

// A pipe, standard input or any file that cannot be mapped, read in large
// reads into a buffer that grows only as far as the largest record needs.
class StreamCaptureInput : public CaptureInput {
public:
    // Reads descriptor; closes it at the end unless it is standard input.
    explicit StreamCaptureInput(int descriptor);
    ~StreamCaptureInput() override;

    int64_t size() const override { return 0; }

protected:
    void refill(size_t length) override;

private:
    int descriptor_;
    std::vector<uint8_t> buffer_;
};
