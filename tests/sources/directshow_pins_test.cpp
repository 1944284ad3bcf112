// GetPin and ConnectFilters with small fake filters.
#include <map>
#include <memory>
#include <stdexcept>

#include "directshow_test_support.h"
#include "sources/directshow_pins.h"

namespace korlan::test {
namespace {

// Counts its references; never deletes itself (the test owns it).
template <class TInterface>
class CFakeUnknown : public TInterface {
public:
    // Every query is refused, so each fake can be used only through the interface pointer it is
    // handed out as.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // AddRef and Release only count and never delete. A count back at 1 after a call therefore
    // shows that every reference taken was given back, and a count at 0 still leaves the object
    // readable.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_nRefs; }
    ULONG Refs() const { return m_nRefs; }

private:
    // Starts at 1, the reference held by the test that owns the fake; ExpectAllReleased and the
    // tests compare against this value.
    ULONG m_nRefs = 1;
};

// Only QueryDirection has behaviour. The name is the key CFakeGraph uses to pick a Connect result
// and to record the call.
class CFakePin final : public CFakeUnknown<IPin> {
public:
    CFakePin(const char* pszName, PIN_DIRECTION eDirection) : m_pszName(pszName), m_eDirection(eDirection) {}
    // With m_bThrow set, a C++ exception leaves QueryDirection. The tests use it to check that
    // GetPin and ConnectFilters log EXCEPTION, return E_FAIL and still release what they hold.
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* pDirection) override {
        if (m_bThrow) {
            throw std::runtime_error("pin");
        }
        *pDirection = m_eDirection;
        return S_OK;
    }
#ifdef _WIN32
    // The rest of the platform's IPin, which GetPin and ConnectFilters do not call.
    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }
#endif
    // Not owned: it points at string literals, which outlive the pin. It appears in CFakeGraph's
    // call strings such as "a->in".
    const char* const m_pszName;
    const PIN_DIRECTION m_eDirection;
    bool m_bThrow = false;
};

// Walks a fixed list, one pin per Next call in list order. The requested count and the
// fetched-count pointer are ignored.
class CFakeEnumPins final : public CFakeUnknown<IEnumPins> {
public:
    explicit CFakeEnumPins(std::vector<CFakePin*> apPins) : m_apPins(std::move(apPins)) {}
    // With the list {out, in1, in2}, the calls return out, in1 and in2 with S_OK, then S_FALSE
    // from then on. Each non-null pin is AddRef'd first, so the caller owes a Release for it.
    HRESULT STDMETHODCALLTYPE Next(ULONG, IPin** ppPin, ULONG*) override {
        if (m_nNext == m_apPins.size()) {
            return S_FALSE;
        }
        // The post-increment moves past the entry even when it is NULL, so a NULL entry is handed
        // out once and the walk goes on.
        CFakePin* pPin = m_apPins[m_nNext++];
        if (pPin != nullptr) {
            pPin->AddRef();
        }
        *ppPin = pPin; // NULL pins in the list are handed out as NULL with S_OK
        return S_OK;
    }
    // Not part of IEnumPins, and on Windows Reset is left unimplemented. EnumPins calls Restart so
    // that every handout starts again from the first pin.
    void Restart() { m_nNext = 0; }
#ifdef _WIN32
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins**) override { return E_NOTIMPL; }
#endif

private:
    // Pins are borrowed and must outlive the enumerator. The parameterized test declares its
    // owning vector before the filter, so the pins are destroyed after it.
    std::vector<CFakePin*> m_apPins;
    size_t m_nNext = 0;
};

// Only EnumPins matters. The filter's own count is never raised, because handing out the
// enumerator adds a reference to m_Enum alone.
class CFakeFilter final : public CFakeUnknown<IBaseFilter> {
public:
    explicit CFakeFilter(std::vector<CFakePin*> apPins) : m_Enum(std::move(apPins)) {}
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** ppEnum) override {
        // Returns success with a NULL enumerator. This is the case ConnectFilters logs as
        // "pEnum==NULL" and for which GetPin returns E_FAIL.
        if (m_bNoEnumerator) {
            *ppEnum = nullptr;
            return S_OK;
        }
        // Handing out the same object twice rewinds any enumerator still in use. The AddRef puts a
        // reference on m_Enum that the caller must Release, which tests check through
        // m_Enum.Refs() returning to 1.
        m_Enum.Restart(); // one enumerator object, handed out fresh each time
        m_Enum.AddRef();
        *ppEnum = &m_Enum;
        return S_OK;
    }
    // Public so tests can read the enumerator's count.
    CFakeEnumPins m_Enum;
    bool m_bNoEnumerator = false;
#ifdef _WIN32
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }
#endif
};

// Connect answers from a table by output pin and records the pins it was called with.
class CFakeGraph final : public CFakeUnknown<IGraphBuilder> {
public:
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    // Both pins are cast to CFakePin, so only pins from these fakes may reach it. With m_Results
    // {{"a", kRefusedA}}, "a->in" returns kRefusedA, while "b->in" has no entry and returns S_OK.
    HRESULT STDMETHODCALLTYPE Connect(IPin* pOut, IPin* pIn) override {
        auto* pFakeOut = static_cast<CFakePin*>(pOut);
        m_Calls.push_back(std::string(pFakeOut->m_pszName) + "->" + static_cast<CFakePin*>(pIn)->m_pszName);
        const auto it = m_Results.find(pFakeOut->m_pszName);
        return it == m_Results.end() ? S_OK : it->second;
    }
    // Keyed by output pin name; a name without an entry connects with S_OK.
    std::map<std::string, HRESULT> m_Results;
    // Every Connect call in order, as "out->in", including refused ones.
    std::vector<std::string> m_Calls;
#ifdef _WIN32
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Render(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetLogFile(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Abort() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShouldOperationContinue() override { return E_NOTIMPL; }
#endif
};

// Two distinct failing codes, so a test can tell which refusal ConnectFilters passed on.
constexpr HRESULT kRefusedA = static_cast<HRESULT>(0x80040217u);
constexpr HRESULT kRefusedB = static_cast<HRESULT>(0x8004022Au);

class PinsTest : public ComTest {
protected:
    // t_pReport is pointed at m_Report so that lines logged through CollectLogLine during a test
    // end up where the assertions read them.
    void SetUp() override {
        ComTest::SetUp();
        t_pReport = &m_Report;
    }
    void TearDown() override {
        // Cleared before m_Report is destroyed with the fixture, so no pointer to it outlives the
        // test.
        t_pReport = nullptr;
        ComTest::TearDown();
    }
    // Every fake back at the one reference the test holds.
    static void ExpectAllReleased(std::initializer_list<const CFakePin*> apPins, const CFakeFilter& first,
                                  const CFakeFilter& second) {
        // Checks the named pins and both filters' enumerators, the only objects EnumPins and Next
        // add references to.
        for (const CFakePin* pPin : apPins) {
            EXPECT_EQ(1u, pPin->Refs()) << pPin->m_pszName;
        }
        EXPECT_EQ(1u, first.m_Enum.Refs());
        EXPECT_EQ(1u, second.m_Enum.Refs());
    }
    SCalcReport m_Report;
    // The single input pin of m_Second, the filter every ConnectFilters test joins to; calls to it
    // show as "...->in".
    CFakePin m_In{"in", PINDIR_INPUT};
    CFakeFilter m_Second{{&m_In}};
    CFakeGraph m_Graph;
};

// GetPin passes over the output pin and stops at in1. It never hands out in2, which stays at 1,
// while in1 stays at 2 because that reference now belongs to the caller.
TEST_F(PinsTest, GetPinHandsOutTheFirstInputPinAfterOutputPins) {
    CFakePin out("out", PINDIR_OUTPUT), in1("in1", PINDIR_INPUT), in2("in2", PINDIR_INPUT);
    CFakeFilter filter({&out, &in1, &in2});
    IPin* pPin = nullptr;
    EXPECT_EQ(S_OK, GetPin(&filter, &pPin, CollectLogLine));
    EXPECT_EQ(&in1, pPin);
    EXPECT_EQ(2u, in1.Refs()) << "the reference is the caller's";
    EXPECT_EQ(1u, out.Refs());
    EXPECT_EQ(1u, in2.Refs());
    EXPECT_EQ(1u, filter.m_Enum.Refs());
    // Gives back the caller's reference so in1 ends at its owning count.
    pPin->Release();
}

// A filter with only output pins and one whose EnumPins yields NULL both give E_FAIL and a NULL
// pin, and neither logs a line.
TEST_F(PinsTest, GetPinFailsWithoutAnInputPin) {
    CFakePin out("out", PINDIR_OUTPUT);
    CFakeFilter outputsOnly({&out});
    CFakeFilter noEnumerator({&out});
    noEnumerator.m_bNoEnumerator = true;
    for (CFakeFilter* pFilter : {&outputsOnly, &noEnumerator}) {
        IPin* pPin = nullptr;
        EXPECT_EQ(E_FAIL, GetPin(pFilter, &pPin, CollectLogLine));
        EXPECT_EQ(nullptr, pPin);
    }
    EXPECT_EQ(1u, out.Refs());
    EXPECT_EQ(1u, outputsOnly.m_Enum.Refs());
    EXPECT_TRUE(m_Report.lines.empty());
}

TEST_F(PinsTest, GetPinCatchesAnExceptionAndReleasesWhatItHolds) {
    CFakePin bad("bad", PINDIR_INPUT);
    bad.m_bThrow = true;
    CFakeFilter filter({&bad});
    IPin* pPin = nullptr;
    EXPECT_EQ(E_FAIL, GetPin(&filter, &pPin, CollectLogLine));
    EXPECT_EQ(Lines({KORLAN_WIDE("SignVideoCalc:GetPin: EXCEPTION\n")}), m_Report.lines);
    EXPECT_EQ(1u, bad.Refs());
    EXPECT_EQ(1u, filter.m_Enum.Refs());
}

// firstPins build the first filter in order, results feed CFakeGraph::Connect, and calls is the
// expected Connect order.
struct SConnectCase {
    const char* pszName;
    std::vector<std::pair<const char*, PIN_DIRECTION>> firstPins;
    std::map<std::string, HRESULT> results;
    HRESULT expected;
    std::vector<std::string> calls;
};

void PrintTo(const SConnectCase& c, std::ostream* pOs) { *pOs << c.pszName; }

class ConnectFiltersCases : public PinsTest, public ::testing::WithParamInterface<SConnectCase> {};

TEST_P(ConnectFiltersCases, TriesOutputPinsInTurnAndReleasesEveryPin) {
    const SConnectCase& c = GetParam();
    std::vector<std::unique_ptr<CFakePin>> apOwned;
    std::vector<CFakePin*> apPins;
    for (const auto& pin : c.firstPins) {
        apOwned.push_back(std::make_unique<CFakePin>(pin.first, pin.second));
        apPins.push_back(apOwned.back().get());
    }
    CFakeFilter first(apPins);
    // The parameter's table is copied in before the call; m_Calls starts empty with each fixture.
    m_Graph.m_Results = c.results;
    EXPECT_EQ(c.expected, ConnectFilters(&m_Graph, &first, &m_Second, CollectLogLine));
    EXPECT_EQ(c.calls, m_Graph.m_Calls);
    for (const auto& pPin : apOwned) {
        EXPECT_EQ(1u, pPin->Refs()) << pPin->m_pszName;
    }
    ExpectAllReleased({&m_In}, first, m_Second);
    EXPECT_TRUE(m_Report.lines.empty());
}

// FirstRefusesNextAccepts stops at the first success, so c is never tried. NoneAccepts skips input
// x and returns b's refusal rather than a's. Without any output pin, the result is S_OK with no
// calls.
INSTANTIATE_TEST_SUITE_P(
    Pins, ConnectFiltersCases,
    ::testing::Values(SConnectCase{"FirstRefusesNextAccepts",
                                   {{"a", PINDIR_OUTPUT}, {"b", PINDIR_OUTPUT}, {"c", PINDIR_OUTPUT}},
                                   {{"a", kRefusedA}},
                                   S_OK,
                                   {"a->in", "b->in"}},
                      SConnectCase{
                          "SuccessCodeIsPassedOn", {{"a", PINDIR_OUTPUT}}, {{"a", S_FALSE}}, S_FALSE, {"a->in"}},
                      SConnectCase{"NoneAcceptsGivesTheLastRefusal",
                                   {{"a", PINDIR_OUTPUT}, {"x", PINDIR_INPUT}, {"b", PINDIR_OUTPUT}},
                                   {{"a", kRefusedA}, {"b", kRefusedB}},
                                   kRefusedB,
                                   {"a->in", "b->in"}},
                      SConnectCase{"NoOutputPinReportsSuccess", {{"x", PINDIR_INPUT}}, {}, S_OK, {}},
                      SConnectCase{"NoPinsAtAll", {}, {}, S_OK, {}}),
    [](const ::testing::TestParamInfo<SConnectCase>& info) { return info.param.pszName; });

TEST_F(PinsTest, ConnectFiltersReportsWhatIsMissing) {
    CFakePin a("a", PINDIR_OUTPUT);
    CFakeFilter noEnumerator({&a});
    noEnumerator.m_bNoEnumerator = true;
    // Next yields a (refused by the table) and then a NULL pin with S_OK, which ConnectFilters
    // reports as "pOut==NULL".
    CFakeFilter nullPin({&a, nullptr});
    m_Graph.m_Results = {{"a", kRefusedA}};

    // Each missing object gives -1000 and one log line, so the three calls leave three lines in
    // this order.
    EXPECT_EQ(-1000, ConnectFilters(&m_Graph, nullptr, &m_Second, CollectLogLine));
    EXPECT_EQ(-1000, ConnectFilters(&m_Graph, &noEnumerator, &m_Second, CollectLogLine));
    EXPECT_EQ(-1000, ConnectFilters(&m_Graph, &nullPin, &m_Second, CollectLogLine));
    EXPECT_EQ(Lines({KORLAN_WIDE("SignVideoCalc:ConnectFilters: pFirst==NULL\n"),
                     KORLAN_WIDE("SignVideoCalc:ConnectFilters: pEnum==NULL\n"),
                     KORLAN_WIDE("SignVideoCalc:ConnectFilters: pOut==NULL\n")}),
              m_Report.lines);
    // a was handed out only by nullPin, once, and is back at 1; noEnumerator never reached it.
    EXPECT_EQ(1u, a.Refs());
    ExpectAllReleased({&m_In}, nullPin, m_Second);

    // The second filter without an input pin: GetPin's failure, before pFirst is looked at.
    CFakePin out("out", PINDIR_OUTPUT);
    CFakeFilter noInput({&out});
    // GetPin fails on noInput and logs nothing, so the line count stays at 3.
    EXPECT_EQ(E_FAIL, ConnectFilters(&m_Graph, &nullPin, &noInput, CollectLogLine));
    EXPECT_EQ(3u, m_Report.lines.size());
}

// a is refused, then bad throws while its direction is asked. The result is E_FAIL with one
// EXCEPTION line, and a, bad, m_In and both enumerators are back at 1.
TEST_F(PinsTest, ConnectFiltersCatchesAnExceptionAndReleasesWhatItHolds) {
    CFakePin a("a", PINDIR_OUTPUT), bad("bad", PINDIR_OUTPUT);
    bad.m_bThrow = true;
    CFakeFilter first({&a, &bad});
    m_Graph.m_Results = {{"a", kRefusedA}};
    EXPECT_EQ(E_FAIL, ConnectFilters(&m_Graph, &first, &m_Second, CollectLogLine));
    EXPECT_EQ(Lines({KORLAN_WIDE("SignVideoCalc:ConnectFilters: EXCEPTION\n")}), m_Report.lines);
    ExpectAllReleased({&a, &bad, &m_In}, first, m_Second);
}

} // namespace
} // namespace korlan::test
