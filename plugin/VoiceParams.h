#pragma once

#include <atomic>

// Live parameter values the voices read for themselves at note-on and once per
// rendered block. The processor fills the pointers once; they never change.
struct VoiceParams
{
    std::atomic<float>* bright = nullptr;
    std::atomic<float>* motion = nullptr;
    std::atomic<float>* shimmer = nullptr;
    std::atomic<float>* odd = nullptr;
    std::atomic<float>* attack = nullptr;
    std::atomic<float>* release = nullptr;
};
