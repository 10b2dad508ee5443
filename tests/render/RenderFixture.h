#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/core/TestAccess.h"
#include "engine/core/Time.h"
#include "engine/gfx/Gfx.h"
#include "support/RenderTexturePoolAccess.h"

namespace VornTest {

// A clean engine and render layer per test: empty pool of temporaries, no globals, no cameras or
// features, default volume stack, workers as many as processors, a manual clock.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Runtime::Reset();
        Engine::TestAccess::SetClock([this] { return now; });
        Clean();
    }
    void TearDown() override {
        for (std::uint64_t id : listeners_) Engine::Gfx::Graphics::RemoveDrawListener(id);
        Clean();
        Engine::Runtime::Reset();
    }
    static void Clean() {
        using namespace Engine::Gfx;
        RenderPipeline::Current().Clear();
        CommandBuffer::ReleaseAllTemporaries();
        RenderTexturePoolAccess::Reset(RenderTexturePool::Shared());
        Shader::ClearGlobals();
        VolumeManager::Instance().Clear();
        JobSystem::SetWorkerCount(0);
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            now += 1.0 / 64.0;
            Engine::Runtime::Tick();
        }
    }
    void Listen(Engine::Gfx::Graphics::DrawListener fn) {
        listeners_.push_back(Engine::Gfx::Graphics::AddDrawListener(std::move(fn)));
    }
    double now = 0;

private:
    std::vector<std::uint64_t> listeners_;
};

}  // namespace VornTest
