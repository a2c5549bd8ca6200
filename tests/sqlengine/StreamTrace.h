#pragma once
// A batch's stream written as one line of text, item by item, to compare with what a server
// sends: "cols a,b; row 1,x; end; done 1; msg 0 hi; error 208 batch; done error".
#include "sqlengine/BatchStream.h"

#include <string>
#include <vector>

namespace sqlengine::test {

class StreamTrace : public BatchConsumer {
public:
    void resultSetStart(const std::vector<ColumnInfo>& columns) override;
    StreamControl row(const std::vector<Value>& values) override;
    void resultSetEnd() override;
    void done(const DoneInfo& d) override;
    void message(const ServerMessage& m) override;
    void error(const ServerMessage& e, ErrorEnds ends) override;
    void returnStatus(int status) override;
    void outputParameter(const OutputParameter& p) override;
    void environmentChange(const EnvironmentChange& change) override;

    std::string text() const;

    std::vector<std::string> items;
    std::vector<ColumnInfo> lastColumns;
    std::vector<ServerMessage> errors;
    std::vector<ServerMessage> messages;
    int rowsBeforeCancel = -1;  // cancel after this many rows (all: -1)
    int rowsSeen = 0;
};

}  // namespace sqlengine::test
