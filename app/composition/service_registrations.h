#pragma once

namespace tavelin {

class ServiceLocator;

// All registrations of the program, in this order. Every step only registers;
// nothing is built until its first lookup.
void configureServices(ServiceLocator& locator);

void registerCoreServices(ServiceLocator& locator);
void registerDataSources(ServiceLocator& locator);
void registerRepositories(ServiceLocator& locator);
void registerUseCases(ServiceLocator& locator);
void registerStateHolders(ServiceLocator& locator);
void registerScreenControllers(ServiceLocator& locator);

} // namespace tavelin
