#pragma once
// The PC's adapters and the send-to address, and the ping of a node.

class TForm1;

class NetTools {
public:
    explicit NetTools(TForm1& form);

    void ListLocalAdapters(); // start-up step 7

private:
    TForm1& form_;
};
