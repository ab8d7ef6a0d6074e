// The connection base: connect/disconnect sequence and the client registry.
#include "platform/db/custom_connection.h"

#include <algorithm>

// Clients are told after DoConnect and before DoDisconnect, so the connection is up during both
// notifications. If DoConnect throws, neither the clients nor AfterConnect hear of it.
void TCustomConnection::SetConnected(bool value) {
  if (value == GetConnected()) return;
  if (value) {
    if (BeforeConnect) BeforeConnect(*this);
    DoConnect();
    SendConnectEvent(true);
    if (AfterConnect) AfterConnect(*this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(*this);
    SendConnectEvent(false);
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(*this);
  }
}

void TCustomConnection::RegisterClient(const void* client, TConnectChangeEvent event) {
  for (Client& known : clients_) {
    if (known.object == client) {
      known.event = std::move(event);
      return;
    }
  }
  clients_.push_back({client, std::move(event)});
}

// The cast picks the other overload, which keeps the client entry unique; the search below does
// the same for the dataset list.
void TCustomConnection::RegisterClient(TDataSet* dataset, TConnectChangeEvent event) {
  RegisterClient(static_cast<const void*>(dataset), std::move(event));
  if (std::find(datasets_.begin(), datasets_.end(), dataset) == datasets_.end())
    datasets_.push_back(dataset);
}

// Removes the address from both lists, so datasets need no overload of their own; an unknown
// client changes nothing.
void TCustomConnection::UnRegisterClient(const void* client) {
  clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                [client](const Client& c) { return c.object == client; }),
                 clients_.end());
  datasets_.erase(std::remove_if(datasets_.begin(), datasets_.end(),
                                 [client](TDataSet* d) { return d == client; }),
                  datasets_.end());
}

// Clients registered without an event are skipped; they are merely listed.
void TCustomConnection::SendConnectEvent(bool connecting) {
  std::vector<Client> clients = clients_;  // a client may unregister while told
  for (const Client& client : clients)
    if (client.event) client.event(*this, connecting);
}
