#pragma once
// Shared set-up of the script tests: a started script core over a captured host table, scripts
// written to a scratch folder and compiled through the real loader, and their code as one line of
// disassembly.

#include "support/testFolder.h"
#include "support/testHost.h"

#include "vornCog.h"
#include "vornCogParse.h"
#include "vornCogVM.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

class CogTest : public ::testing::Test
{
protected:
    TestHost host;
    TestFolder folder;
    std::vector<std::unique_ptr<vornCogScript>> scripts;

    void SetUp() override
    {
        ASSERT_TRUE(vornCog_Startup());
        TestHost::Clear();
    }

    void TearDown() override
    {
        for (auto& script : scripts)
            vornCogParse_FreeScript(script.get());
        scripts.clear();
        vornCog_Shutdown();
    }

    // A file of the test's own scratch folder, named after the running test.
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string path =
            folder.Path(std::string("cog_") + info->test_suite_name() + "_" + info->name() + "_" + name);
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path;
    }

    // Compiles a whole source text; null when the loader refuses it.
    vornCogScript* CompileSource(const std::string& text, const std::string& name = "test.cog")
    {
        auto script = std::make_unique<vornCogScript>();
        if (!vornCogParse_Load(WriteFile(name, text).c_str(), script.get(), 0)) return nullptr;
        scripts.push_back(std::move(script));
        return scripts.back().get();
    }

    // Compiles code under a symbols section of the given declaration lines.
    vornCogScript* CompileCode(const std::string& code, const std::string& declarations = "")
    {
        return CompileSource("symbols\n" + declarations + "end\ncode\n" + code + "\nend\n");
    }

    // Every instruction of the code, the final return included, joined by "; ".
    static std::string Disassembly(const vornCogScript* script)
    {
        std::string text;
        for (uint32_t pc = 0; pc < script->codeLength;)
        {
            char line[256];
            pc = vornCogVM_Disassemble(script->code, script->codeLength, pc, script->symbols, line,
                                       sizeof line);
            text += text.empty() ? "" : "; ";
            text += line;
        }
        return text;
    }

    // The disassembly of code compiled under an empty symbols section, or the error text printed.
    std::string CodeOf(const std::string& code, const std::string& declarations = "")
    {
        TestHost::Clear();
        const vornCogScript* script = CompileCode(code, declarations);
        return script ? Disassembly(script) : "error: " + TestHost::errors;
    }
};
