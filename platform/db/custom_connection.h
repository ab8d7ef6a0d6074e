// TCustomConnection: the base of database connection components. Connecting and
// disconnecting run the before/after events around the descendant's DoConnect/DoDisconnect
// and tell every registered client; datasets register as clients so that the connection can
// list (and close) them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/dataset.h"

class TCustomConnection;
using TConnectionNotifyEvent = std::function<void(TCustomConnection&)>;
// Told true after connecting and false before disconnecting.
using TConnectChangeEvent = std::function<void(TCustomConnection&, bool connecting)>;
using TLoginEvent =
    std::function<void(TCustomConnection&, const std::string& user, const std::string& password)>;

class TCustomConnection {
 public:
  TCustomConnection() = default;
  virtual ~TCustomConnection() = default;
  TCustomConnection(const TCustomConnection&) = delete;
  TCustomConnection& operator=(const TCustomConnection&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }

  bool Connected() { return GetConnected(); }
  // Connects (BeforeConnect, DoConnect, clients told, AfterConnect) or disconnects
  // (BeforeDisconnect, clients told, DoDisconnect, AfterDisconnect); nothing when already so.
  virtual void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  bool LoginPrompt() const { return login_prompt_; }
  void SetLoginPrompt(bool value) { login_prompt_ = value; }

  // Clients: any object, told of connection changes through event. Datasets are also listed
  // in DataSets. A client registers once; registering again replaces its event.
  void RegisterClient(const void* client, TConnectChangeEvent event = {});
  void RegisterClient(TDataSet* dataset, TConnectChangeEvent event = {});
  void UnRegisterClient(const void* client);
  int ClientCount() const { return static_cast<int>(clients_.size()); }
  int DataSetCount() const { return static_cast<int>(datasets_.size()); }
  // REQUIRES: 0 <= index < DataSetCount().
  TDataSet* DataSets(int index) const { return datasets_[static_cast<size_t>(index)]; }

  TConnectionNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
  TLoginEvent OnLogin;

 protected:
  virtual bool GetConnected() { return false; }
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  // Tells every client of the change.
  void SendConnectEvent(bool connecting);

 private:
  struct Client {
    const void* object;
    TConnectChangeEvent event;
  };
  std::string name_;
  bool login_prompt_ = false;
  std::vector<Client> clients_;      // not owned
  std::vector<TDataSet*> datasets_;  // not owned: the clients that are datasets
};
