import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles.css';
import { App } from './screens/app/App';
import { askEulaStatusEarly } from './screens/app/consent/eula';

askEulaStatusEarly();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
