import { inject } from 'vitest';
import { configureHost } from '../../web/host/invoke';

const host = inject('host');
configureHost({ base: host.base, token: host.token });
