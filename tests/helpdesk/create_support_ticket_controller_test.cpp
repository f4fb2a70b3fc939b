#include "app/core/detached_task.h"
#include "app/helpdesk/create/create_support_ticket_controller.h"
#include "app/kit/localization/translator.h"
#include "platform/system/key_value_preferences.h"

#include "tests/helpdesk/support_world.h"

namespace tavelin {
namespace {

using testing::runTask;

// The new-ticket form's state over the real use case and the stand-in.
class CreateSupportTicketControllerTest : public SupportWorld {
protected:
    void SetUp() override
    {
        SupportWorld::SetUp();
        signIn();
        made = std::make_unique<CreateSupportTicketController>(std::make_shared<OpenSupportTicket>(repository, logger), logger);
        // The status is read when the signal fires, so a change that keeps the status still adds
        // an entry; a new type while editing adds another "editing".
        QObject::connect(made.get(), &StateHolderBase::stateChanged, [this] { statuses.append(made->state().status); });
    }
    int createCalls() const { return static_cast<int>(standin.calls(QStringLiteral("create_support_ticket")).size()); }

    std::unique_ptr<CreateSupportTicketController> made;
    CreateSupportTicketController& form() { return *made; }
    QList<CreateTicketStatus> statuses;
};

TEST_F(CreateSupportTicketControllerTest, ASecondSubmitWhileOneRunsSendsNothingAndTheChosenTypeIsSent)
{
    EXPECT_EQ(form().state().type, SupportTicketType::request) << "the default";
    form().setType(SupportTicketType::bug);
    // The detached submit runs until it first has to wait, which is why the next line can already
    // see the submitting status.
    startDetached(form().submit(QStringLiteral("Freezes"), QStringLiteral("Every evening")));
    ASSERT_EQ(form().state().status, CreateTicketStatus::submitting);
    form().setType(SupportTicketType::thanks);
    EXPECT_EQ(form().state().type, SupportTicketType::bug) << "the type stays while the form is sent";
    // This submit returns while the first is still under way, and the wait after it is for the
    // first one's answer.
    runTask(form().submit(QStringLiteral("Freezes"), QStringLiteral("Every evening")));
    ASSERT_TRUE(eventually([&] { return form().state().status == CreateTicketStatus::success; }));

    EXPECT_EQ(createCalls(), 1);
    ASSERT_TRUE(form().state().createdTicket.has_value());
    EXPECT_EQ(form().state().createdTicket->type, SupportTicketType::bug);
    // setType(bug) gives editing, the first submit gives submitting and its answer gives success.
    // Neither the later setType nor the second submit adds an entry.
    EXPECT_EQ(statuses, (QList<CreateTicketStatus>{CreateTicketStatus::editing, CreateTicketStatus::submitting, CreateTicketStatus::success}))
        << "the refused type change published nothing";
}

TEST_F(CreateSupportTicketControllerTest, RefusalsAndFailuresLeaveTheFormOpenForAnotherTry)
{
    // The user already has an open ticket at the service, so both tries below end as alreadyOpen.
    putTicket(QStringLiteral("already"), "open", "2026-01-15T11:00:00Z");
    for (int attempt = 0; attempt < 2; ++attempt) runTask(form().submit(QStringLiteral("Second"), QStringLiteral("Text")));
    // Each try passes through submitting, so the screen reacts to each.
    EXPECT_EQ(statuses, (QList<CreateTicketStatus>{CreateTicketStatus::submitting, CreateTicketStatus::alreadyOpen, CreateTicketStatus::submitting,
                            CreateTicketStatus::alreadyOpen}));
    // A refusal is told by its status alone; the message is kept for failures.
    EXPECT_FALSE(form().state().errorMessage.has_value());

    // A proxy's page in place of the service's answer fails with the operation's text.
    standin.scriptReply("/rest/v1/rpc/create_support_ticket", testing::ScriptedResponse::html("<html>Bad gateway</html>", 502));
    // The open ticket is still there, so without the scripted answer this try would end as
    // alreadyOpen too.
    runTask(form().submit(QStringLiteral("Third"), QStringLiteral("Text")));
    EXPECT_EQ(form().state().status, CreateTicketStatus::error);
    EXPECT_EQ(form().state().errorMessage, QStringLiteral("Failed to open ticket"));
    EXPECT_FALSE(log.linesContaining(QStringLiteral("Failed to open support ticket: Failed to open ticket")).isEmpty());

    // Another type keeps the status and drops the message.
    form().setType(SupportTicketType::review);
    EXPECT_EQ(form().state().status, CreateTicketStatus::error);
    EXPECT_FALSE(form().state().errorMessage.has_value());
    EXPECT_EQ(form().state().type, SupportTicketType::review);
}

TEST(SupportCreateErrorTextTest, RuleRefusalsReadAsOneOpenTicketAndOtherTextsStandAsTheyAre)
{
    Translator translator(std::make_shared<InMemoryPreferences>());
    translator.initialize(QStringLiteral("en_US"));
    // A missing text and an empty one are separate cases: std::nullopt holds no string, while
    // QString() is a string of length 0. Both must give the general text.
    const struct {
        std::optional<QString> errorMessage;
        QString shown;
    } cases[] = {
        {QStringLiteral("support_rule_violation"), QStringLiteral("You already have an open ticket. Close it before reopening another.")},
        {std::nullopt, QStringLiteral("That did not work. Please try again.")},
        {QString(), QStringLiteral("That did not work. Please try again.")},
        {QStringLiteral("Failed to open ticket"), QStringLiteral("Failed to open ticket")},
        // A service's text that happens to be a key is not looked up.
        {QStringLiteral("support_title"), QStringLiteral("support_title")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(supportCreateErrorText(c.errorMessage, translator), c.shown) << c.errorMessage.value_or(QStringLiteral("<none>")).toStdString();
    }
}

} // namespace
} // namespace tavelin
