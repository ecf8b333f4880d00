/*
 * Exercises soap records in memory: what a fresh record counts as stored, how setters flag a
 * value, and who owns an object once it is replaced or its record dies. The ownership tests share
 * destructionLog(), which collects names as objects are destroyed, so they clear it before
 * building anything and compare its whole content afterwards.
 */
#include "TestRecords.h"

#include <gtest/gtest.h>

namespace erp::soap::test {
namespace {

std::unique_ptr<Observado> observado(std::string name)
{
    auto o = std::make_unique<Observado>();
    o->FNome = std::move(name);
    return o;
}

TEST(RecordModel, NewRecordIsEmptyAndUnspecified)
{
    Tudo t;
    for (const FieldInfo &f : Tudo::staticRecordInfo().fields) {
        SCOPED_TRACE(std::string(f.name));
        EXPECT_FALSE(f.stored(t));
    }
    EXPECT_TRUE(t.FTexto.empty());
    EXPECT_EQ(t.FInteiro, 0);
    EXPECT_EQ(t.FTipo, TipoConta::Corrente);
    EXPECT_FALSE(t.FValor);
    EXPECT_TRUE(t.FAny.isNull());
    // A fresh Simples is the opposite of a fresh Tudo: its fields count as stored although nothing
    // was set.
    Simples s;
    for (const FieldInfo &f : Simples::staticRecordInfo().fields)
        EXPECT_TRUE(f.stored(s)) << f.name;
}

TEST(RecordModel, SetterMarksSpecifiedForAnyValue)
{
    Tudo t;
    // The flag records that the setter ran, not that the value holds something, so an empty string
    // and a null pointer both count.
    t.setTexto("");
    EXPECT_TRUE(t.Texto_Specified());
    t.setValor(nullptr);
    EXPECT_TRUE(t.FValor_Specified);
    EXPECT_FALSE(t.Valor());
}

TEST(RecordModel, ReplacedObjectGoesBackToTheCaller)
{
    destructionLog().clear();
    std::unique_ptr<Observado> previous;
    {
        Tudo t;
        t.setFilho(observado("primeiro"));
        previous = t.setFilho(observado("segundo"));
        ASSERT_TRUE(previous);
        EXPECT_EQ(previous->FNome, "primeiro");
        EXPECT_TRUE(destructionLog().empty());
    }
    // The log holds just the object t still owned; "primeiro" had moved to a variable outside the
    // block.
    EXPECT_EQ(destructionLog(), std::vector<std::string>{"segundo"});
    EXPECT_EQ(previous->FNome, "primeiro");
}

TEST(RecordModel, DestructionFreesArraysFirstThenObjectFieldsInFieldOrder)
{
    destructionLog().clear();
    {
        auto dono = std::make_unique<Dono>();
        dono->FA = observado("A");
        dono->FB = observado("B");
        dono->FItens.push_back(observado("item0"));
        // The null slot adds nothing to the log, so three entries give two item names.
        dono->FItens.push_back(nullptr);
        dono->FItens.push_back(observado("item2"));
    }
    // C++'s own order would be B, A and then the items.
    EXPECT_EQ(destructionLog(), (std::vector<std::string>{"item0", "item2", "A", "B"}));
}

TEST(RecordModel, SlotIsEmptyBeforeItsObjectGoes)
{
    // An observer that looks at its owner while it is being destroyed sees its own slot empty.
    struct Probe : Observado
    {
        Dono *owner = nullptr;
        // A derived destructor body runs before the base one, so this entry comes ahead of the "A"
        // logged for FNome.
        ~Probe() override { destructionLog().push_back(owner->FA ? "A still held" : "A cleared"); }
    };
    destructionLog().clear();
    {
        Dono dono;
        auto probe = std::make_unique<Probe>();
        probe->owner = &dono;
        probe->FNome = "A";
        dono.FA = std::move(probe);
    }
    EXPECT_EQ(destructionLog(), (std::vector<std::string>{"A cleared", "A"}));
}

} // namespace
} // namespace erp::soap::test
