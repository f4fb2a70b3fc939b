#include "platform/backend/backend_client.h"
