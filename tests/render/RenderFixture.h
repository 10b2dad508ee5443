#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/Gfx.h"
#include "support/EngineTest.h"
#include "support/RenderTexturePoolAccess.h"

namespace VornTest {

// A clean engine and render layer per test: empty pool of temporaries, no globals, no cameras or
// features, default volume stack, workers as many as processors, a manual clock.
class RenderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Clean();
    }
    void TearDown() override {
        for (std::uint64_t id : listeners_) Engine::Gfx::Graphics::RemoveDrawListener(id);
        Clean();
        EngineTest::TearDown();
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
    void Listen(Engine::Gfx::Graphics::DrawListener fn) {
        listeners_.push_back(Engine::Gfx::Graphics::AddDrawListener(std::move(fn)));
    }
private:
    std::vector<std::uint64_t> listeners_;
};

}  // namespace VornTest
