// The entry's root: the whole application inside the application-wide error
// boundary (its panel's only way out is reloading).
import { AppRoot } from './AppRoot';
import { ErrorBoundary } from './ErrorBoundary';

export function App() {
  return (
    <ErrorBoundary scope="app">
      <AppRoot />
    </ErrorBoundary>
  );
}
